// The one list of back ends: what the settings loader accepts for each recognizer name, and the
// factory that follows it.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "recognizer/registry.h"
#include "settings/platform.h"
#include "settings/settings.h"
#include "settings/temp_directory.h"

namespace voxmere::recognizer {
namespace {

using settings::AudioDataFormatFloat32;
using settings::AudioDataFormatInt16;
using settings::AudioDataFormatType;
using RecognizerSettings = settings::testing::TempDirectoryTest;

// The main settings read as at start-up, then the recognizer check.
Result<AudioDataFormatType> readAndCheck() {
    const Result<settings::SettingsData> read = settings::readMainSettings();
    // A failed read comes back as the same kind of Result as a refused recognizer, so callers look
    // at one error whichever step stopped.
    if (!read) return read.error();
    return checkChosenRecognizer(*read);
}

// Joins the names of the back ends that have a factory, in registry order. The refusal message is
// compared with this text exactly, so order and separator both count.
std::string builtNames() {
    std::string names;
    for (const Backend& backend : backends()) {
        if (backend.create) names += (names.empty() ? "" : ", ") + std::string(backend.name);
    }
    return names;
}

TEST_F(RecognizerSettings, ChecksOfEachRecognizer) {
    struct Case {
        std::string text;
        std::string error;  // empty: accepted
    };
    // The checks themselves, whether or not this build has the engine.
    for (const Case& c : {
             Case{"recognizer: vosk\n", ""},
             Case{"recognizer: whispercpp\n", ""},
             Case{"recognizer: pocketsphinx\n", ""},
             Case{"recognizer: deepgram\ndeepgramRecognizerConfig: {secretKey: k}\n", ""},
             Case{"recognizer: deepgram\n", "Deepgram API key is missing from settings file."},
             Case{"recognizer: deepgram\ndeepgramRecognizerConfig: {secretKey: k, url: 'wss://dg.example:8443/v1/listen'}\n",
                  ""},
             Case{"recognizer: deepgram\ndeepgramRecognizerConfig: {secretKey: k, url: 'http://dg.example/v1/listen'}\n",
                  "Deepgram url in settings file cannot be used: the service address "
                  "\"http://dg.example/v1/listen\" is not a wss:// address"},
             Case{"recognizer: google_v1\n",
                  "Google credentials file secret_google_credentials.json does not exist in application directory"},
             Case{"recognizer: google_v2\n",
                  "Google credentials file secret_google_credentials.json does not exist in application directory"},
         }) {
        SCOPED_TRACE(c.text);
        write("config/settings.yaml", c.text);
        // False here means no error. The settings land in the fixture's `loaded`, which the lookup
        // and the check below read, so this has to come first.
        ASSERT_FALSE(readMain());
        const Backend* backend = findBackend(loaded.Recognizer);
        ASSERT_NE(backend, nullptr);
        // Called on the entry itself rather than through checkChosenRecognizer, which also refuses
        // back ends without a factory; the expected texts therefore hold in every build.
        const MaybeError error = backend->checkSettings(loaded);
        EXPECT_EQ(error ? error->message() : "", c.error);
    }
}

TEST_F(RecognizerSettings, TheChosenRecognizerMustBeKnownAndBuiltAndAnswersTheAudioFormat) {
    // With this file and the Deepgram key in each settings text, every entry passes its own check,
    // so what decides the outcome is whether it has a factory.
    write("secret_google_credentials.json", "{}");
    for (const Backend& backend : backends()) {
        SCOPED_TRACE(backend.name);
        write("config/settings.yaml", "recognizer: " + std::string(backend.name) +
                                          "\ndeepgramRecognizerConfig: {secretKey: k}\n");
        const Result<AudioDataFormatType> format = readAndCheck();
        // A null factory marks a back end that is listed but not built: its name is known, yet
        // choosing it is refused with the list of names that can be chosen.
        if (backend.create) {
            ASSERT_TRUE(format) << format.error().message();
            EXPECT_EQ(*format, backend.audioFormat);
        } else {
            ASSERT_FALSE(format);
            EXPECT_EQ(format.error().message(), "The " + std::string(backend.name) +
                                            " recognizer is not available in this build. Please choose one of: " +
                                            builtNames());
        }
    }
    // Both lookups are dereferenced unchecked, so these two entries must stay in the registry even
    // in a build without their engines.
    EXPECT_EQ(findBackend("whispercpp")->audioFormat, AudioDataFormatFloat32);
    EXPECT_EQ(findBackend("vosk")->audioFormat, AudioDataFormatInt16);
    // The Google check in the loop can set this variable for the whole process, so it is emptied
    // before anything else runs.
    ASSERT_FALSE(settings::setEnvironmentVariable("GOOGLE_APPLICATION_CREDENTIALS", ""));

    struct Case {
        std::string text;
        std::string error;
    };
    // Names are matched with their case, so "Vosk" is not "vosk". An empty file gives an empty
    // name, and the message then ends right after the colon and space.
    for (const Case& c : {Case{"recognizer: Vosk\n", "Unknown recognizer in settings file: Vosk"},
                          Case{"", "Unknown recognizer in settings file: "}}) {
        write("config/settings.yaml", c.text);
        const Result<AudioDataFormatType> format = readAndCheck();
        ASSERT_FALSE(format) << c.text;
        EXPECT_EQ(format.error().message(), c.error);
    }
}

TEST_F(RecognizerSettings, GoogleCredentialsAreNamedInTheEnvironment) {
    // Emptied first, so that the value read below can only have been put there by checkSettings.
    ASSERT_FALSE(settings::setEnvironmentVariable("GOOGLE_APPLICATION_CREDENTIALS", ""));
    write("config/settings.yaml", "recognizer: google_v2\n");
    write("secret_google_credentials.json", "{}");
    ASSERT_FALSE(readMain());
    // The check has a side effect: besides accepting the settings, it puts the credentials file's
    // name in the environment.
    ASSERT_FALSE(findBackend("google_v2")->checkSettings(loaded));
    const char* value = std::getenv("GOOGLE_APPLICATION_CREDENTIALS");
    ASSERT_NE(value, nullptr);
    EXPECT_STREQ(value, "secret_google_credentials.json");
    // The environment outlives the fixture, so the value is emptied again for tests that run later
    // in this process.
    ASSERT_FALSE(settings::setEnvironmentVariable("GOOGLE_APPLICATION_CREDENTIALS", ""));
}

}  // namespace
}  // namespace voxmere::recognizer
