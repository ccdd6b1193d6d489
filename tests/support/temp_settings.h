#pragma once

#include <string>

// Points KELO_INI at a fresh file in a private folder for the life of the object, and the
// user's data folder (XDG_DATA_HOME, where the recordings go) at a folder beside it.
class TempSettings {
public:
    explicit TempSettings(const std::string& initialText = {});
    ~TempSettings();
    TempSettings(const TempSettings&) = delete;
    TempSettings& operator=(const TempSettings&) = delete;

    const std::string& Path() const { return m_path; }
    // XDG_DATA_HOME while the object lives; the program makes its folders there.
    const std::string& DataHome() const { return m_dataHome; }
    // The recordings folder the program uses under DataHome().
    std::string RecordingsFolder() const { return m_dataHome + "/kelo/recordings"; }
    std::string Read() const;
    void Write(const std::string& text) const;

private:
    struct SavedVariable {
        const char* name;
        std::string value;
        bool had = false;
    };
    void Point(SavedVariable& saved, const std::string& value);
    static void Restore(const SavedVariable& saved);

    std::string m_dir;
    std::string m_path;
    std::string m_dataHome;
    SavedVariable m_ini{"KELO_INI", {}, false};
    SavedVariable m_data{"XDG_DATA_HOME", {}, false};
};
