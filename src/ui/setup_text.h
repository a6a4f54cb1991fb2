/*
 * Holds one read-only text for the setup window, kept apart from the code that shows it.
 */
#pragma once
// The setup window's instructions, the same on every desktop.

namespace voxmere::ui {

// Neighbouring literals join into one string with nothing put between them, so a piece that ends
// mid-sentence needs its own trailing space. A double newline sets off a paragraph; a single one
// follows each heading.
inline constexpr const char* SetupInstructions =
    "Voxmere Voice needs these two settings to hear you well. Enter the values and click Save to try "
    "them out. You can open this window at any time with the voice command \"open setup\" or by "
    "clicking the microphone signal indicator on the toolbar.\n\n"
    "Microphone threshold:\n"
    "The program starts capturing an utterance when the microphone signal rises above the threshold. "
    "The value is generally between 50 and 1000, but some audio setups need a value outside that "
    "range. The signal indicator turns green while you talk and gray when you do not.\n\n"
    "Utterance gap milliseconds:\n"
    "Pauses in your speech finish an utterance; this value is the shortest pause that does. The "
    "default suits most people: fast speakers may decrease it and slow speakers increase it.";

}  // namespace voxmere::ui
