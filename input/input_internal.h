// State shared by the controls' source files; not for other components.
#pragma once
#include "input/input.h"

extern RebindState rebind;  // the capture under way (action -1: none)
extern bool menu_request;   // raised by the event handler, cleared by input_take_menu_request
