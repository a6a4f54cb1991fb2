#pragma once
// The toolbar: a frameless strip registered with the shell as an app bar on the top edge of
// the primary monitor, with the microphone button, the level meter, the mode and history panes
// and the close and help buttons.

#include <windows.h>
#include <shellapi.h>

#include <string>

#include "ui/window_types.h"
#include "ui/windows/win32_support.h"
#include "ui/windows/win32_window_layer.h"

namespace voxmere::ui::win32 {

class Toolbar {
public:
    explicit Toolbar(Win32WindowLayer& layer) : layer_(layer) {}

    // The window, registered and positioned; its controls; the show timer.
    bool create();
    HWND window() const { return window_; }

    // The five button images at the geometry's sizes, on the toolbar's background.
    bool loadImages();
    void updateButtonImages(bool microphoneOnly);

    void updateMicrophone(WindowMicrophoneState state);
    void updateMicrophoneThreshold(int threshold);
    void updateMicrophoneLevel(int amplitude, bool isUtterance);
    void updateActiveModes(const std::string& text);
    void appendHistory(const std::string& text);
    void openMessageBox(const std::string& title, const std::string& message);
    // Leaves the shell's app-bar list and destroys the toolbar.
    void destroy();

    LRESULT onMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT onLevelMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

private:
    APPBARDATA appbarData() const;
    bool appbarRegister(bool add);
    void appbarRequestPosition(UINT edge, RECT wanted);
    void appbarPositionChanged(const RECT& current);
    void appbarCallback(UINT notification, LPARAM parameter);
    void resizePrimaryWindow();
    // Back above the window that just came to the front, unless the shell asked otherwise.
    void keepOnTopAfterForegroundChange();
    void placeInZOrder(bool onTop);
    bool createMicrophoneLevel();
    void drawMicrophoneLevel(HDC dc, const RECT& client);

    Win32WindowLayer& layer_;
    HWND window_ = nullptr;
    HWND microphoneButton_ = nullptr;
    HWND microphoneLevel_ = nullptr;
    HWND modeEdit_ = nullptr;
    HWND historyEdit_ = nullptr;
    HWND closeButton_ = nullptr;
    HWND helpButton_ = nullptr;
    Bitmap microphoneOnImage_;
    Bitmap microphoneOffImage_;
    Bitmap microphonePauseImage_;
    Bitmap closeImage_;
    Bitmap helpImage_;
    Brush levelBackground_;
    Brush levelMark_;
    Brush levelUtterance_;
    Brush levelQuiet_;
    WindowMicrophoneState microphoneState_ = MICROPHONE_STATE_UNSPECIFIED;
    int microphoneThreshold_ = 0;
    int microphoneLevelValue_ = 0;
    bool microphoneIsUtterance_ = false;
    bool registered_ = false;
    // Whether the toolbar belongs above other windows now: not while a full-screen program runs
    // or while the shell's bars are not kept on top.
    bool onTop_ = true;
    HWND foreground_ = nullptr;
};

}  // namespace voxmere::ui::win32
