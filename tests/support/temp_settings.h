#pragma once

#include <string>

// Points KELO_INI at a fresh file in a private folder for the life of the object.
class TempSettings {
public:
    explicit TempSettings(const std::string& initialText = {});
    ~TempSettings();
    TempSettings(const TempSettings&) = delete;
    TempSettings& operator=(const TempSettings&) = delete;

    const std::string& Path() const { return m_path; }
    std::string Read() const;
    void Write(const std::string& text) const;

private:
    std::string m_dir;
    std::string m_path;
    std::string m_previous;
    bool m_hadPrevious = false;
};
