// The window layers' common contract (window_layer_contract.h) on the X11 layer, on a private
// Xvfb display with a window manager.

// GoogleTest first: Xlib defines macros (None, Bool) that clash with its names.
#include "window_layer_contract.h"

#include "ui/linux/gtk_window_layer.h"

#include <gtk/gtk.h>

#include "input/input.h"
#include "support/gtk_screen_position.h"

namespace voxmere::ui {
namespace {

// A widget of the layer by its name, searched through every window of the process; null when
// there is none.
GtkWidget* findNamed(GtkWidget* widget, const char* name) {
    // The widget itself is tested before its children, so a window can be found by its own name;
    // below it the search goes depth first and the first match wins.
    if (g_strcmp0(gtk_widget_get_name(widget), name) == 0) return widget;
    if (!GTK_IS_CONTAINER(widget)) return nullptr;
    GList* children = gtk_container_get_children(GTK_CONTAINER(widget));
    GtkWidget* found = nullptr;
    for (GList* c = children; c && !found; c = c->next) found = findNamed(GTK_WIDGET(c->data), name);
    g_list_free(children);
    return found;
}

GtkWidget* widgetNamed(const char* name) {
    // The list holds hidden windows too, so a window that was closed but kept is still found. Only
    // the list is freed here: the widgets stay the layer's, and the pointer returned is borrowed.
    GList* windows = gtk_window_list_toplevels();
    GtkWidget* found = nullptr;
    for (GList* w = windows; w && !found; w = w->next) found = findNamed(GTK_WIDGET(w->data), name);
    g_list_free(windows);
    return found;
}

// The box is recognised by its type and title, not by a widget name as the layer's other widgets
// are; null while there is none.
GtkWidget* errorMessageBox() {
    GList* windows = gtk_window_list_toplevels();
    GtkWidget* found = nullptr;
    for (GList* w = windows; w && !found; w = w->next) {
        if (GTK_IS_MESSAGE_DIALOG(w->data) && g_strcmp0(gtk_window_get_title(GTK_WINDOW(w->data)), "Voxmere Voice Error") == 0) {
            found = GTK_WIDGET(w->data);
        }
    }
    g_list_free(windows);
    return found;
}

// Takes over a string that GLib allocated: copies it, frees it, and turns null into an empty
// string.
std::string owned(gchar* text) {
    std::string copy = text ? text : "";
    g_free(text);
    return copy;
}

GtkTextBuffer* historyBuffer() { return gtk_text_view_get_buffer(GTK_TEXT_VIEW(widgetNamed("historyEdit"))); }

std::string paneText(const char* name) {
    GtkTextBuffer* buffer = gtk_text_view_get_buffer(GTK_TEXT_VIEW(widgetNamed(name)));
    GtkTextIter start;
    GtkTextIter end;
    gtk_text_buffer_get_bounds(buffer, &start, &end);
    return owned(gtk_text_buffer_get_text(buffer, &start, &end, FALSE));
}

std::string entryText(const char* name) { return gtk_entry_get_text(GTK_ENTRY(widgetNamed(name))); }

using support::screenPosition;

// The functions that read or change widgets call GTK directly and do not switch threads
// themselves, so they belong on the window thread. typeSetupValuesAndPressEnter is the exception:
// it waits for the window's loop to handle its input, and so has to run on another thread.
struct GtkDriver {
    using Layer = GtkWindowLayer;
    static constexpr const char* prefix = "contract-";

    static void prepare(const std::filesystem::path&) {}
    static void finish() {}

    static bool toolbarShown() { return gtk_widget_get_mapped(widgetNamed("voxmereToolbar")); }
    static std::string modePaneText() { return paneText("modeEdit"); }
    static std::string historyPaneText() { return paneText("historyEdit"); }
    // Offsets count characters, not bytes, and the end is exclusive: 2 and 5 select the characters
    // 2, 3 and 4. An offset past the end of the text means its end.
    static void selectInHistory(int from, int to) {
        gtk_window_present(GTK_WINDOW(widgetNamed("voxmereToolbar")));
        gtk_widget_grab_focus(widgetNamed("historyEdit"));
        GtkTextIter start;
        GtkTextIter end;
        gtk_text_buffer_get_iter_at_offset(historyBuffer(), &start, from);
        gtk_text_buffer_get_iter_at_offset(historyBuffer(), &end, to);
        gtk_text_buffer_select_range(historyBuffer(), &start, &end);
    }
    // With nothing selected both iterators land on the cursor, so the result is an empty string.
    static std::string historySelection() {
        GtkTextIter start;
        GtkTextIter end;
        gtk_text_buffer_get_selection_bounds(historyBuffer(), &start, &end);
        return owned(gtk_text_buffer_get_text(historyBuffer(), &start, &end, FALSE));
    }
    static void leaveHistory() { gtk_window_set_focus(GTK_WINDOW(widgetNamed("voxmereToolbar")), nullptr); }
    // True only when the text is taller than the pane, since a text that fits would show its end
    // without any scrolling. One pixel of slack is allowed: with an upper bound of 200 and a page
    // of 40, a value of 159 is enough.
    static bool historyShowsItsEnd() {
        GtkAdjustment* a = gtk_scrollable_get_vadjustment(GTK_SCROLLABLE(widgetNamed("historyEdit")));
        return gtk_adjustment_get_upper(a) > gtk_adjustment_get_page_size(a) &&
               gtk_adjustment_get_value(a) + gtk_adjustment_get_page_size(a) >= gtk_adjustment_get_upper(a) - 1;
    }

    static bool setupShown() { return gtk_widget_get_mapped(widgetNamed("voxmereSetup")); }
    static std::string setupThreshold() { return entryText("thresholdEdit"); }
    static std::string setupGap() { return entryText("gapEdit"); }
    static std::string setupStatus() { return gtk_label_get_text(GTK_LABEL(widgetNamed("setupStatus"))); }
    static bool setupStartAtLogin() {
        return gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(widgetNamed("startAtLogin"))) == TRUE;
    }
    // Emits the button's own signal, so the box toggles and its handlers run as for a real click.
    static void clickStartAtLogin() { gtk_button_clicked(GTK_BUTTON(widgetNamed("startAtLogin"))); }
    static std::string setupAbout() { return gtk_label_get_text(GTK_LABEL(widgetNamed("setupAbout"))); }
    // Goes through the window's delete event, as its frame's close button does. GTK delivers that
    // from the loop later, so the window can still be shown when this returns.
    static void closeSetupFromItsFrame() { gtk_window_close(GTK_WINDOW(widgetNamed("voxmereSetup"))); }
    // Defined after Contract, whose onWindowThread it uses.
    static bool typeSetupValuesAndPressEnter(const std::string& threshold, const std::string& gap);

    static bool guideShown() { return gtk_widget_get_visible(widgetNamed("voxmereGuide")); }
    static screenshot::Image guideImage(const std::string& name) {
        return support::capture(VOXMERE_TEST_ARTIFACTS, prefix + name);
    }

    // No value means that no box is on the screen, which differs from a box with an empty text.
    static std::optional<std::string> errorMessageBoxText() {
        GtkWidget* box = errorMessageBox();
        if (!box || !gtk_widget_get_mapped(box)) return std::nullopt;
        gchar* text = nullptr;
        g_object_get(box, "text", &text, nullptr);
        return owned(text);
    }
    static void answerMessageBox() { gtk_dialog_response(GTK_DIALOG(errorMessageBox()), GTK_RESPONSE_OK); }
};

using Contract = contract::WindowLayerContract<GtkDriver>;

// The user's way: a click into the threshold field, its text selected and typed over, Tab on to
// the gap field (which selects its text), typed over, and Enter, all as synthetic input.
bool GtkDriver::typeSetupValuesAndPressEnter(const std::string& threshold, const std::string& gap) {
    auto made = input::makeDevice();
    // An ASSERT would not compile in a function that returns bool, hence the expectation followed
    // by an early return.
    EXPECT_TRUE(made) << made.error().message();
    if (!made) return false;
    input::Device& device = **made;
    // Each attempt reads the field's position again and repeats the click, because the window may
    // still be moving to its place.
    const bool focused = contract::eventually([&] {
        const auto edit = Contract::onWindowThread([] { return screenPosition(widgetNamed("thresholdEdit")); });
        device.moveTo({edit.first + 20, edit.second + 10});
        device.click(input::Button::Left, false);
        return Contract::onWindowThread([] { return static_cast<bool>(gtk_widget_has_focus(widgetNamed("thresholdEdit"))); });
    });
    if (!focused) {
        ADD_FAILURE() << "the threshold field did not take the focus";
        return false;
    }
    device.keyToggle("ctrl", true);
    device.keyTap("a");
    // Ctrl must be up before the typing starts, or the characters would arrive as shortcuts.
    device.keyToggle("ctrl", false);
    device.typeText(threshold);
    // Synthetic input arrives some time after it is sent, so each step waits for its effect before
    // the next one.
    if (!contract::eventually([&] { return Contract::onWindowThread([] { return setupThreshold(); }) == threshold; })) {
        ADD_FAILURE() << "the threshold field shows " << Contract::onWindowThread([] { return setupThreshold(); });
        return false;
    }
    device.keyTap("tab");
    if (!contract::eventually([] { return Contract::onWindowThread([] { return static_cast<bool>(gtk_widget_has_focus(widgetNamed("gapEdit"))); }); })) {
        ADD_FAILURE() << "Tab did not move to the gap field";
        return false;
    }
    device.typeText(gap);
    if (!contract::eventually([&] { return Contract::onWindowThread([] { return setupGap(); }) == gap; })) {
        ADD_FAILURE() << "the gap field shows " << Contract::onWindowThread([] { return setupGap(); });
        return false;
    }
    device.keyTap("enter");
    // True says that Enter was sent, not that the values have been saved.
    return true;
}

}  // namespace

namespace contract {
// Has to stand in the namespace that defines the suite, as GoogleTest requires.
INSTANTIATE_TYPED_TEST_SUITE_P(Gtk, WindowLayerContract, GtkDriver);
}  // namespace contract

}  // namespace voxmere::ui
