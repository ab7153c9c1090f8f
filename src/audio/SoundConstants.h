// The names of the sound table's rows.
#pragma once

namespace QUORIX {

// Gathers the sound names as compile-time strings, with no state and no behaviour. Guard.cpp and
// Lift.cpp pass the same text as plain literals, such as "Punches" and "CarRun", so a name changed
// here must be changed there and in the table's row as well.
struct SoundConstants {
    static constexpr const char* Clip_Punches = "Punches";
    static constexpr const char* Clip_PaintSplash = "PaintSplash";
    static constexpr const char* Clip_Exclaim = "Exclaim";
    static constexpr const char* Clip_Angry = "Angry";
    static constexpr const char* Clip_MaleLaughs = "MaleLaughs";
    static constexpr const char* Clip_Themes = "Theme";
    static constexpr const char* Clip_Catching = "Catching";
    static constexpr const char* Clip_ComboStar = "ComboStar";
    static constexpr const char* Clip_LevelComplete = "LevelComplete";
    static constexpr const char* Clip_GameOver = "GameOver";
    static constexpr const char* Clip_Fill = "Fill";
    static constexpr const char* Clip_Spray = "Spray";
    static constexpr const char* Clip_CarStart = "CarStart";
    static constexpr const char* Clip_CarRun = "CarRun";
};

}  // namespace QUORIX
