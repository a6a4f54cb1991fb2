#pragma once
// The number at the head of each history entry, shared by everything that numbers entries.

namespace voxmere::recognizer {

// Raises the count by one and answers the new value.
int nextUtteranceNumber();
// The count as it stands.
int utteranceCount();

}  // namespace voxmere::recognizer
