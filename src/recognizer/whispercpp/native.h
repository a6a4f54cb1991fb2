#pragma once
// The native side of the whisper.cpp binding: one process-wide context, driven from one task.
// Plain C names, so that the binding can reach them across a library boundary.

extern "C" {
// Takes over the zero-terminated path (allocated with malloc). Answers 0, or 1 when the model
// cannot be loaded.
int Load(char* modelPath);
// Transcribes the samples in one greedy single-segment pass; answers whisper.cpp's result code.
int SendData(const float* samples, int count);
// The text of the single segment, or null when there is no segment or more than one. Valid until
// the next call.
const char* GetTranscript();
}
