#include "messaging/channels.h"

namespace voxmere::messaging {

// Defined in one file, so they are created in this order.
Channel<Error> ErrorChannel{MessagingBufferSize};
Channel<MasterRequest> MasterChannel{MessagingBufferSize};
Channel<MicrophoneRequest> MicrophoneChannel{MessagingBufferSize};
Channel<RecognizerRequest> RecognizerChannel{MessagingBufferSize};
Channel<InterpreterRequest> InterpreterChannel{MessagingBufferSize};
Channel<UiRequest> UiChannel{MessagingBufferSize};
Channel<bool> MicrophoneQuitChannel{0};
Channel<bool> RecognizerQuitChannel{0};
Channel<bool> InterpreterQuitChannel{0};
Channel<bool> UiQuitChannel{0};

}  // namespace voxmere::messaging
