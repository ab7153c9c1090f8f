// Anchor of the game library; the components live in the subsystem folders beside this file.
namespace havoc {
int GameLibraryVersion() { return 1; }
}  // namespace havoc
