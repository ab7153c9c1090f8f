namespace engine { int CoreLibraryVersion() { return 1; } }
