#pragma once
// The process-wide channels through which the services meet. They exist before any service
// starts and live until the process ends.

#include "messaging/channel.h"
#include "error/error.h"
#include "messaging/requests.h"

namespace voxmere::messaging {

// Capacity of every request channel.
inline constexpr std::size_t MessagingBufferSize = 100;

extern Channel<Error> ErrorChannel;
extern Channel<MasterRequest> MasterChannel;
extern Channel<MicrophoneRequest> MicrophoneChannel;
extern Channel<RecognizerRequest> RecognizerChannel;
extern Channel<InterpreterRequest> InterpreterChannel;
extern Channel<UiRequest> UiChannel;
extern Channel<bool> MicrophoneQuitChannel;
extern Channel<bool> RecognizerQuitChannel;
extern Channel<bool> InterpreterQuitChannel;
extern Channel<bool> UiQuitChannel;

// A fresh reply channel for one CloseGuide request.
inline CloseGuideReply makeCloseGuideReply() { return std::make_shared<Channel<bool>>(1); }

}  // namespace voxmere::messaging
