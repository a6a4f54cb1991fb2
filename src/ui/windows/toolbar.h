#pragma once
// The toolbar: a frameless strip registered with the shell as an app bar on the top edge of
// the primary monitor, with the microphone button, the level meter, the mode and history panes
// and the close and help buttons.

#include <windows.h>
#include <shellapi.h>

#include <string>

#include "ui/window_views.h"
#include "ui/windows/win32_support.h"
#include "ui/windows/win32_window_layer.h"

namespace voxmere::ui::win32 {

class Toolbar final : public ToolbarView {
public:
    explicit Toolbar(Win32WindowLayer& layer) : layer_(layer) {}

    // The window, registered and positioned; its controls; the show timer.
    bool create();
    HWND window() const { return window_; }

    // The five button images at the geometry's sizes, on the toolbar's background.
    bool loadImages();
    // All three buttons show their images, the microphone's as the model says, at the
    // geometry's places.
    void updateButtonImages();

    // ToolbarView.
    void showMicrophone(MicrophoneImage image) override;
    int levelWidth() const override;
    int levelHeight() const override;
    void redrawLevel() override;
    void showModes(const std::string& text) override;
    void appendHistory(const std::string& text) override;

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
    bool registered_ = false;
    // Whether the toolbar belongs above other windows now: not while a full-screen program runs
    // or while the shell's bars are not kept on top.
    bool onTop_ = true;
    HWND foreground_ = nullptr;
};

}  // namespace voxmere::ui::win32
