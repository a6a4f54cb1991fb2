#include "recognizer/factory.h"

#include "messaging/bus.h"
#include "recognizer/registry.h"

namespace voxmere::recognizer {
namespace {

// Only reached when the settings check was skipped: the settings refuse such a name.
class UnavailableRecognizer final : public Recognizer {
public:
    explicit UnavailableRecognizer(std::string name) : name_(std::move(name)) {}
    void Start(messaging::Bus& bus, messaging::WaitGroup& waitGroup) override {
        // The name is copied into the task, which then does not depend on this object.
        task::launch(waitGroup, [&bus, name = name_] {
            task::failStart(bus, makeError("Recognizer: the {} recognizer is not available in this build", name));
        });
    }

private:
    std::string name_;
};

}  // namespace

std::unique_ptr<Recognizer> NewRecognizer(const settings::SettingsData& settings) {
    const Backend* backend = findBackend(settings.Recognizer);
    // Both an unknown name and a known one whose create is null fall through to
    // UnavailableRecognizer.
    if (backend && backend->create) return backend->create(settings);
    return std::make_unique<UnavailableRecognizer>(settings.Recognizer);
}

}  // namespace voxmere::recognizer
