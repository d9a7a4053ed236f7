#pragma once

// The catalog tree control that TreeView1 is.
#include "platform/treeview.h"
using TTreeView = platform::TTreeView;
