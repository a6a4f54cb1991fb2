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
MaybeError readAndCheck() {
    if (MaybeError error = settings::readMainSettings()) return error;
    return checkChosenRecognizer(settings::Settings);
}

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
        ASSERT_FALSE(settings::readMainSettings());
        const Backend* backend = findBackend(settings::Settings.Recognizer);
        ASSERT_NE(backend, nullptr);
        const MaybeError error = backend->checkSettings(settings::Settings);
        EXPECT_EQ(error ? error->message() : "", c.error);
    }
}

TEST_F(RecognizerSettings, TheChosenRecognizerMustBeKnownAndBuiltAndSetsTheAudioFormat) {
    write("secret_google_credentials.json", "{}");
    for (const Backend& backend : backends()) {
        SCOPED_TRACE(backend.name);
        write("config/settings.yaml", "recognizer: " + std::string(backend.name) +
                                          "\ndeepgramRecognizerConfig: {secretKey: k}\n");
        settings::AudioDataFormat = AudioDataFormatFloat32;
        const MaybeError error = readAndCheck();
        if (backend.create) {
            EXPECT_FALSE(error) << error->message();
            EXPECT_EQ(settings::AudioDataFormat, backend.audioFormat);
        } else {
            ASSERT_TRUE(error);
            EXPECT_EQ(error->message(), "The " + std::string(backend.name) +
                                            " recognizer is not available in this build. Please choose one of: " +
                                            builtNames());
        }
    }
    EXPECT_EQ(findBackend("whispercpp")->audioFormat, AudioDataFormatFloat32);
    EXPECT_EQ(findBackend("vosk")->audioFormat, AudioDataFormatInt16);
    ASSERT_FALSE(settings::setEnvironmentVariable("GOOGLE_APPLICATION_CREDENTIALS", ""));

    struct Case {
        std::string text;
        std::string error;
    };
    for (const Case& c : {Case{"recognizer: Vosk\n", "Unknown recognizer in settings file: Vosk"},
                          Case{"", "Unknown recognizer in settings file: "}}) {
        write("config/settings.yaml", c.text);
        const MaybeError error = readAndCheck();
        ASSERT_TRUE(error) << c.text;
        EXPECT_EQ(error->message(), c.error);
    }
}

TEST_F(RecognizerSettings, GoogleCredentialsAreNamedInTheEnvironment) {
    ASSERT_FALSE(settings::setEnvironmentVariable("GOOGLE_APPLICATION_CREDENTIALS", ""));
    write("config/settings.yaml", "recognizer: google_v2\n");
    write("secret_google_credentials.json", "{}");
    ASSERT_FALSE(settings::readMainSettings());
    ASSERT_FALSE(findBackend("google_v2")->checkSettings(settings::Settings));
    const char* value = std::getenv("GOOGLE_APPLICATION_CREDENTIALS");
    ASSERT_NE(value, nullptr);
    EXPECT_STREQ(value, "secret_google_credentials.json");
    ASSERT_FALSE(settings::setEnvironmentVariable("GOOGLE_APPLICATION_CREDENTIALS", ""));
}

}  // namespace
}  // namespace voxmere::recognizer
