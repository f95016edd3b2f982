#pragma once

// A dialog template: the size, font and items of a dialog, in dialog units. Its resource is
// text, one statement a line:
//
//   dialog WIDTH HEIGHT "FONT" POINTS [child] [caption] [border]
//   static ID X Y WIDTH HEIGHT "text" [left|center|right] [group] [visible]

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace framework {

struct DialogItem {
    enum class Align { Left, Center, Right };
    std::string kind; // "static"
    int id = 0;
    int x = 0, y = 0, width = 0, height = 0;
    std::string text;
    Align align = Align::Left;
    bool group = false;
    bool visible = false;
};

struct DialogTemplate {
    int width = 0;
    int height = 0;
    std::string font;
    int points = 0;
    bool child = false;
    bool caption = false;
    bool border = false;
    std::vector<DialogItem> items;
};

// The template a resource describes, or nothing with `error` naming the line at fault.
std::optional<DialogTemplate> ParseDialogTemplate(std::string_view text, std::string& error);

} // namespace framework
