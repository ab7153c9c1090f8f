// The small enumerations shared by the characters and their neighbours: which kind a character
// is, its locomotion level, and what each slot of the emoji arrays shows. The emoji arrays are
// indexed with bare numbers; these record what the numbers mean.
#pragma once

// Which kind of character a Character is; each subclass sets it on its first frame.
enum class AIType : int {
    Guard = 0,
    People = 1,
};

// Locomotion level times ten. The animation controller receives value / 10 as "Locomotion".
enum class AnimStat : int {
    Idle = 0,
    Walking = 5,
    Running = 10,
};

// Player::emoji slots.
enum class PlayerEmoji : int {
    LaughCry = 0,
    Cry = 1,
};

// Guard::emoji slots.
enum class GuardEmoji : int {
    Angry = 0,
    Exclam = 1,  // placed in content, never played
};

// People::emoji slots; a disturbed visitor plays any one of them.
enum class PeopleEmoji : int {
    Mad = 0,
    Scared = 1,
    Angry = 2,
    Angry2 = 3,
};

// Declares the enumerations' names for content ("_AIType": "Guard"). Called by the characters'
// registration; safe to call again.
void DeclareCharacterEnums();
