#pragma once
// The platform layer as one include, as code written for the platform expects.
#include "platform/WinTypes.h"
#include "platform/Messages.h"
#include "platform/Window.h"
#include "platform/MessageBox.h"
#include "platform/Profile.h"
#include "platform/Sync.h"
#include "platform/Gdi.h"
#include "platform/Menu.h"
#include "platform/Dialogs.h"
#include "platform/CommonControls.h"
#include "platform/FileDialogs.h"
