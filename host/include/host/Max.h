#pragma once
// Everything of the host stand-in that a plug-in uses.
#include "host/Types.h"
#include "host/Point3.h"
#include "host/Matrix3.h"
#include "host/Box3.h"
#include "host/Assert.h"
#include "host/Reference.h"
#include "host/SceneIO.h"
#include "host/ParamBlock.h"
#include "host/ParamBlock2.h"
#include "host/ClassDesc.h"
#include "host/Hold.h"
#include "host/Core.h"
