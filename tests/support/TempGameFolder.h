#pragma once
// Test helper: a fresh game folder as the working directory, with its own
// per-user data folder (XDG_DATA_HOME); both are removed afterwards.

#include <filesystem>
#include <string>

#include "assets/FileManager.h"

class TempGameFolder {
public:
    TempGameFolder();
    ~TempGameFolder();
    TempGameFolder(const TempGameFolder&) = delete;
    TempGameFolder& operator=(const TempGameFolder&) = delete;

    // Writes a file below the game folder, making its folders.
    void Write(const std::string& relativePath, const std::string& bytes) const;
    static std::string ReadFile(const std::filesystem::path& path);

    std::filesystem::path root;      // the working directory
    std::filesystem::path userData;  // XDG_DATA_HOME

private:
    std::filesystem::path previousDirectory;
    std::string previousDataHome;
    bool hadDataHome = false;
};

// Names the save folder as the engine facade does.
class TestSaveOwner : public vk_SaveFolderOwner {
public:
    TestSaveOwner(std::string publisherName = "Test Publisher", std::string gameName = "Test Game")
        : publisher(std::move(publisherName)), game(std::move(gameName)) {}
    std::string GetPublisherName() const override { return publisher; }
    std::string GetGameName() const override { return game; }
    std::filesystem::path Folder(const TempGameFolder& folder) const { return folder.userData / publisher / game; }

    std::string publisher;
    std::string game;
};
