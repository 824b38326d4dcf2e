// corvalo: operate the desktop with hand, face and body gestures seen by the webcam.

#include <iostream>

#include "app/corvalo_run.hpp"

int main() { return corvalo::run_corvalo(corvalo::desktop_run_setup(), std::cerr); }
