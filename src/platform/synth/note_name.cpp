/*
 * Turns a note name into its frequency by reading letter, accidental and octave in turn, and gives
 * nullopt as soon as something does not fit.
 */
#include <cmath>
#include <string>

#include "platform/synth/synth_recipe.h"

namespace engine {

std::optional<float> NoteFrequency(std::string_view name) {
    if (name.size() < 2) return std::nullopt;
    static constexpr int kSemitone[7] = {9, 11, 0, 2, 4, 5, 7};  // A B C D E F G
    char letter = name[0];
    if (letter >= 'a' && letter <= 'g') letter = static_cast<char>(letter - 'a' + 'A');
    if (letter < 'A' || letter > 'G') return std::nullopt;
    int semitone = kSemitone[letter - 'A'];
    size_t i = 1;
    if (name[i] == '#') {
        ++semitone;
        ++i;
    } else if (name[i] == 'b') {
        --semitone;
        ++i;
    }
    if (i >= name.size()) return std::nullopt;
    bool negative = false;
    if (name[i] == '-') {
        negative = true;
        ++i;
    }
    // The octave is one digit and must end the name, so "A10" and "A4x" fail.
    if (i + 1 != name.size() || name[i] < '0' || name[i] > '9') return std::nullopt;
    int octave = name[i] - '0';
    if (negative) octave = -octave;
    if (octave < -1 || octave > 9) return std::nullopt;
    // Cb4 gives 12 * 5 - 1 = 59, which is B3.
    int midi = 12 * (octave + 1) + semitone;
    return static_cast<float>(440.0 * std::exp2((midi - 69) / 12.0));
}

}  // namespace engine
