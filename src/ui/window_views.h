#pragma once
// What a window layer draws. The bridge keeps the models (window_models.h) and tells each view
// what changed; a view only puts the model on the screen with its toolkit. All calls come on
// the window thread.

#include <string>

#include "ui/window_models.h"

namespace voxmere::ui {

class ToolbarView {
public:
    virtual ~ToolbarView() = default;
    virtual void showMicrophone(MicrophoneImage image) = 0;
    // The level meter's size in pixels as it is on the screen now.
    virtual int levelWidth() const = 0;
    virtual int levelHeight() const = 0;
    // The meter is drawn again from the model.
    virtual void redrawLevel() = 0;
    virtual void showModes(const std::string& text) = 0;
    // Adds an entry at the end of the history pane, which follows its end unless the user is
    // working in it.
    virtual void appendHistory(const std::string& text) = 0;
};

class SetupView {
public:
    virtual ~SetupView() = default;
    // Lays the window out again, fills it from the model and brings it to the front.
    virtual void showSetup(const SetupModel& setup) = 0;
    virtual void showStatus(const std::string& text) = 0;
};

class GuideView {
public:
    virtual ~GuideView() = default;
    // Shows the model's guide: brought on top when opened, drawn again in place when updated.
    virtual void showGuide(const GuideModel& guide, bool opened) = 0;
    // Hides the overlay; the model is already closed.
    virtual void hideGuide() = 0;
};

}  // namespace voxmere::ui
