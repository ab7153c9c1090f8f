// Declares the exit subsystem's component types with their content fields and the operations
// that callbacks call by name ("EscapeCar" is the player's hop completing).
#include "exit/ExitMarker.h"
#include "exit/Lift.h"
#include "exit/MainCamera.h"
#include "game_library.h"
#include "platform/core/field_codec.h"
#include "platform/core/registry.h"

// Ties the names used by content and callbacks to members, so a changed string cuts off whatever
// refers to it, while a member can be renamed in C++ alone. Private members such as carSmokes and
// EscapeCar are reachable because Lift and MainCamera declare this function a friend.
void RegisterExitTypes() {
    auto& r = engine::Registry::Get();
    r.Type<Lift>("Lift")
        .Field("door1", &Lift::door1)
        .Field("door2", &Lift::door2)
        .Field("player", &Lift::player)
        .Field("isPlayerEnter", &Lift::isPlayerEnter)
        .Field("isCar", &Lift::isCar)
        .Field("carSmokes", &Lift::carSmokes)
        .Field("toonGate", &Lift::toonGate)
        .Field("exitSpot", &Lift::exitSpot)
        .Field("arrow", &Lift::arrow)
        .Op("OpenDoor", &Lift::OpenDoor)
        .Op("CloseDoor", &Lift::CloseDoor)
        .Op("EscapeCar", &Lift::EscapeCar);
    r.Type<ExitMarker>("ExitMarker")
        .Field("glow", &ExitMarker::glow)
        .Field("edgeArrow", &ExitMarker::edgeArrow)
        .Field("markPoint", &ExitMarker::markPoint)
        .Field("edgeMargin", &ExitMarker::edgeMargin)
        .Field("topMargin", &ExitMarker::topMargin);
    // offset starts at zero, so without a value from content the follow step would place the
    // camera exactly on the player.
    r.Type<MainCamera>("MainCamera")
        .Field("offset", &MainCamera::offset)
        .Field("isFollow", &MainCamera::isFollow)
        .Op("ShowLift", &MainCamera::ShowLift);
}
