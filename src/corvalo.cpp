// corvalo: operate the desktop with hand, face and body gestures seen by the webcam.

#include <iostream>

#include "tools/config.hpp"
#include "tools/json_editors/event_editor.hpp"
#include "tools/json_editors/mode_controller_editor.hpp"

int main() {
    try {
        corvalo::Config::getinstance();
        corvalo::EventEditor events;
        corvalo::ModeControllerEditor modes;
        std::cerr << "corvalo: the data files load; the frame loop is not built yet\n";
        return 1;
    } catch (const std::exception& error) {
        std::cerr << error.what() << '\n';
        return 1;
    }
}
