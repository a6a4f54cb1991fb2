#pragma once
// The setup window: the microphone threshold, the utterance gap and the start-at-login check box,
// saved through the UI service, with the answer in the status bar, and the About line. Hidden, never destroyed, until the program ends.

#include <windows.h>

#include <string>

#include "ui/windows/win32_support.h"
#include "ui/windows/win32_window_layer.h"
#include "ui/window_views.h"

namespace voxmere::ui::win32 {

class SetupWindow final : public SetupView {
public:
    explicit SetupWindow(Win32WindowLayer& layer) : layer_(layer) {}

    bool create();
    HWND window() const { return window_; }
    // SetupView.
    void showSetup(const SetupModel& setup) override;
    void showStatus(const std::string& text) override;
    // After a geometry change: the window and its controls at the new sizes.
    void resizeSetupWindow();
    void destroy();
    // The font of the labels, edits, buttons and status bar.
    HFONT controlFont() const { return controlFont_.get(); }
    void createControlFont();

    LRESULT onMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

private:
    void onSetupSaveClick();

    Win32WindowLayer& layer_;
    HWND window_ = nullptr;
    HWND instructions_ = nullptr;
    HWND thresholdLabel_ = nullptr;
    HWND thresholdEdit_ = nullptr;
    HWND gapLabel_ = nullptr;
    HWND gapEdit_ = nullptr;
    HWND saveButton_ = nullptr;
    HWND closeButton_ = nullptr;
    HWND startAtLoginBox_ = nullptr;
    HWND about_ = nullptr;
    HWND statusBar_ = nullptr;
    Font controlFont_;
    Brush staticBackground_;
};

}  // namespace voxmere::ui::win32
