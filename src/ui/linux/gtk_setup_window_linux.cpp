/*
 * Builds the setup window once, keeps it hidden between uses and refills its fields from the model
 * each time it opens. create() has to come first, since the other methods use the widgets it
 * makes. Button and key signals carry the SetupWindow pointer and come back as save() or hide(),
 * while save() hands the raw field texts to the layer. Positions and font size come from the
 * layer's display geometry, which relayout() reads afresh whenever it runs.
 */
#include "ui/linux/gtk_setup_window.h"

#include <algorithm>

#include <fmt/format.h>

#include "ui/linux/gtk_widgets.h"
#include "ui/setup_text.h"

namespace voxmere::ui::gtk {
namespace {

SetupWindow& setupOf(gpointer data) { return *static_cast<SetupWindow*>(data); }

// A label of the setup window, its text at the left.
GtkWidget* createLeftLabel(const char* text) {
    GtkWidget* label = gtk_label_new(text);
    gtk_label_set_xalign(GTK_LABEL(label), 0);
    return label;
}

// A number field of the setup window; its text is replaced when the window opens.
GtkWidget* createNumberEdit(const char* name) {
    GtkWidget* edit = gtk_entry_new();
    gtk_entry_set_text(GTK_ENTRY(edit), "999");
    gtk_widget_set_name(edit, name);
    return edit;
}

GtkWidget* createButton(SetupWindow& setup, const char* label, const char* name,
                        void (*onClick)(GtkButton*, gpointer)) {
    GtkWidget* button = gtk_button_new_with_label(label);
    gtk_widget_set_name(button, name);
    // The window object itself is the signal's user data, so it must stay at the same address for
    // as long as the button exists.
    g_signal_connect(button, "clicked", G_CALLBACK(onClick), &setup);
    return button;
}

// Returning TRUE stops GTK's default answer to a close request, which would destroy the window and
// leave window_ and the control pointers dangling.
gboolean onDelete(GtkWidget* widget, GdkEvent*, gpointer data) {
    static_cast<GtkWindowLayer*>(data)->logInfo("WM_CLOSE for setup window");
    gtk_widget_hide(widget);
    return TRUE;
}

void onSave(GtkButton*, gpointer data) { setupOf(data).save(); }

// Escape closes the window, as the dialog keys do on Windows.
gboolean onKeyPress(GtkWidget*, GdkEventKey* event, gpointer data) {
    // FALSE passes other keys on, so typing in the fields and Enter for the default button still
    // work.
    if (event->keyval != GDK_KEY_Escape) return FALSE;
    setupOf(data).hide();
    return TRUE;
}

void onClose(GtkButton*, gpointer data) { setupOf(data).hide(); }

}  // namespace

void SetupWindow::create() {
    window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(window_), "Voxmere Voice Setup");
    gtk_widget_set_name(window_, "voxmereSetup");
    gtk_window_set_resizable(GTK_WINDOW(window_), FALSE);
    applyCss(window_, "window { background-color: rgb(240,240,240); }");
    g_signal_connect(window_, "delete-event", G_CALLBACK(onDelete), &layer_);
    g_signal_connect(window_, "key-press-event", G_CALLBACK(onKeyPress), this);
    GtkWidget* box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
    gtk_container_add(GTK_CONTAINER(window_), box);
    fixed_ = gtk_fixed_new();
    gtk_box_pack_start(GTK_BOX(box), fixed_, TRUE, TRUE, 0);

    instructions_ = gtk_text_view_new();
    gtk_text_view_set_editable(GTK_TEXT_VIEW(instructions_), FALSE);
    gtk_text_view_set_cursor_visible(GTK_TEXT_VIEW(instructions_), FALSE);
    gtk_text_view_set_wrap_mode(GTK_TEXT_VIEW(instructions_), GTK_WRAP_WORD);
    // Without focus the instructions are skipped by Tab, and the keyboard goes to the controls.
    gtk_widget_set_can_focus(instructions_, FALSE);
    gtk_text_buffer_set_text(gtk_text_view_get_buffer(GTK_TEXT_VIEW(instructions_)), SetupInstructions, -1);
    thresholdLabel_ = createLeftLabel("Microphone threshold:");
    thresholdEdit_ = createNumberEdit("thresholdEdit");
    gapLabel_ = createLeftLabel("Utterance gap milliseconds:");
    gapEdit_ = createNumberEdit("gapEdit");
    saveButton_ = createButton(*this, "Save", "setupSave", onSave);
    closeButton_ = createButton(*this, "Close", "setupClose", onClose);
    // Enter in either field saves, as Save is the window's default button.
    gtk_widget_set_can_default(saveButton_, TRUE);
    gtk_window_set_default(GTK_WINDOW(window_), saveButton_);
    gtk_entry_set_activates_default(GTK_ENTRY(thresholdEdit_), TRUE);
    gtk_entry_set_activates_default(GTK_ENTRY(gapEdit_), TRUE);
    startAtLoginBox_ = gtk_check_button_new_with_label("Start at login");
    gtk_widget_set_name(startAtLoginBox_, "startAtLogin");
    // The temporary string lives until the end of this statement, which is enough because the
    // label keeps its own copy.
    about_ = createLeftLabel(setupAboutLine().c_str());
    gtk_widget_set_name(about_, "setupAbout");
    statusBar_ = createLeftLabel("");
    gtk_widget_set_name(statusBar_, "setupStatus");
    applyCss(statusBar_, "label { padding: 4px; border-top: 1px solid rgb(200,200,200); }");
    gtk_box_pack_end(GTK_BOX(box), statusBar_, FALSE, FALSE, 0);
    // This first pass puts the controls into fixed_; later passes move them. The status bar is
    // packed into the box instead and never gets a position.
    relayout();
    // Shows the box and its contents but not window_, so nothing appears on screen until
    // showSetup().
    gtk_widget_show_all(box);
}

void SetupWindow::relayout() {
    const SetupWindowGeometry& s = layer_.display().setup;
    gtk_window_move(GTK_WINDOW(window_), s.window.x, s.window.y);
    place(fixed_, instructions_, s.instructions);
    place(fixed_, thresholdLabel_, s.thresholdLabel);
    place(fixed_, thresholdEdit_, s.thresholdEdit);
    place(fixed_, gapLabel_, s.gapLabel);
    place(fixed_, gapEdit_, s.gapEdit);
    place(fixed_, saveButton_, s.saveButton);
    place(fixed_, closeButton_, s.closeButton);
    place(fixed_, startAtLoginBox_, s.startAtLoginBox);
    place(fixed_, about_, s.about);
    // The pixel size is three quarters of the control font height in whole numbers: 20 gives 15,
    // and 18 gives 54 / 4 = 13. Doubled braces are literal braces to fmt.
    const std::string font = fmt::format("* {{ font-family: Roboto, sans-serif; font-size: {}px; }}",
                                         s.controlFontHeight * 3 / 4);
    for (GtkWidget* control :
         {thresholdLabel_, thresholdEdit_, gapLabel_, gapEdit_, saveButton_, closeButton_, startAtLoginBox_, about_,
          statusBar_}) {
        applyCss(control, font);
    }
    // The status bar lies inside the window's height, below the controls (measured in its font).
    int statusHeight = 0;
    // Must follow the font loop, since the height asked for depends on the font just set.
    gtk_widget_get_preferred_height(statusBar_, nullptr, &statusHeight);
    // The window is not resizable, so its size follows what its content asks for. With a window
    // height of 400 and a status bar of 27, fixed_ asks for 373 and the total is 400 again; the
    // floor of 1 keeps the request positive.
    gtk_widget_set_size_request(fixed_, s.window.w, std::max(s.window.h - statusHeight, 1));
}

void SetupWindow::showSetup(const SetupModel& setup) {
    // Laying out before showing lets the window open at the current geometry, even if that changed
    // while it was hidden.
    relayout();
    gtk_widget_show_all(window_);
    gtk_window_present(GTK_WINDOW(window_));
    // Overwrites whatever was typed and not saved before the window was last hidden.
    gtk_entry_set_text(GTK_ENTRY(thresholdEdit_), setup.threshold.c_str());
    gtk_entry_set_text(GTK_ENTRY(gapEdit_), setup.gap.c_str());
    gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(startAtLoginBox_), setup.startAtLogin ? TRUE : FALSE);
    showStatus(setup.status);
}

void SetupWindow::showStatus(const std::string& text) { gtk_label_set_text(GTK_LABEL(statusBar_), text.c_str()); }

void SetupWindow::hide() { gtk_widget_hide(window_); }

void SetupWindow::destroy() {
    // GTK holds its own reference to a toplevel window, so it goes away only by an explicit
    // destroy, which takes the child widgets with it.
    gtk_widget_destroy(window_);
    window_ = nullptr;
}

void SetupWindow::save() {
    // The texts go on exactly as typed, with no check for numbers or empty fields here. The
    // entries own the returned strings, so they must not be freed.
    layer_.saveSetup(gtk_entry_get_text(GTK_ENTRY(thresholdEdit_)), gtk_entry_get_text(GTK_ENTRY(gapEdit_)),
                     gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(startAtLoginBox_)) == TRUE);
}

}  // namespace voxmere::ui::gtk
