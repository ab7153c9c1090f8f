// The navigation piece in one include: mesh building and queries, and crowds of agents.
#pragma once

#include "platform/navigation/nav_agent.h"
#include "platform/navigation/nav_build_input.h"
#include "platform/navigation/nav_crowd.h"
#include "platform/navigation/nav_mesh.h"
