// The whole component toolkit.
#pragma once

#include "platform/forms/application.h"
#include "platform/forms/component.h"
#include "platform/forms/control.h"
#include "platform/forms/exceptions.h"
#include "platform/forms/form.h"
#include "platform/forms/graphics.h"
#include "platform/forms/ini_file.h"
#include "platform/forms/menu.h"
#include "platform/forms/message_box.h"
#include "platform/forms/number_text.h"
#include "platform/forms/timer.h"
