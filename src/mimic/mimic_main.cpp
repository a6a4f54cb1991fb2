// voxmere-mimic: hands the running program one phrase as if it had been heard.
//   voxmere-mimic "scroll down"
// Exit status: 0 delivered, 1 nothing listening or not delivered, 2 phrase refused or no phrase.

#include <cstdio>
#include <string>

#include <fmt/format.h>

#include "mimic/mimic.h"

int main(int argc, char** argv) {
    if (argc < 2) {
        fmt::print(stderr, "usage: voxmere-mimic <phrase>...\n");
        return 2;
    }
    std::string phrase;
    for (int i = 1; i < argc; ++i) {
        if (i > 1) phrase += ' ';
        phrase += argv[i];
    }
    if (voxmere::MaybeError refused = voxmere::mimic::checkPhrase(phrase)) {
        fmt::print(stderr, "voxmere-mimic: {}\n", refused->message());
        return 2;
    }
    const voxmere::Result<std::string> reply = voxmere::mimic::sendPhrase(phrase);
    if (!reply) {
        fmt::print(stderr, "voxmere-mimic: {}\n", reply.error().message());
        return 1;
    }
    if (*reply != "ok") {
        fmt::print(stderr, "voxmere-mimic: {}\n", *reply);
        return reply->starts_with("phrase refused") ? 2 : 1;
    }
    return 0;
}
