#pragma once
// Class ids of the module's six classes, as their descriptors and ClassID()
// answer them; a client compares an object's ClassID() against these.
#include "host/Types.h"

constexpr Class_ID AFCKNOT_CLASS_ID(0x14E64403, 0x2F8B19C6);
constexpr Class_ID AFCCTL_CLASS_ID(0x4DDC1551, 0x118452EB);
constexpr Class_ID GRADKEY_CLASS_ID(0x5C8727A8, 0x72577043);
constexpr Class_ID GRADCTL_CLASS_ID(0x4096218C, 0x1BB8133C);
constexpr Class_ID VOZAZEVU_CLASS_ID(0x5C372AB9, 0x26C24E2C);
constexpr Class_ID AFCCONTROL_CLASS_ID(0x7BB368DB, 0x37A056C6);
