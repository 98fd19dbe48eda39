#pragma once

// Exchanging two items in one step (renameat2 with RENAME_EXCHANGE): each path then names the
// other's object. References follow the objects. paramErr where the file system refuses the
// exchange.

#include "platform/files/FileManager.h"

[[nodiscard]] OSErr ZR_FSExchangeObjects(const FSRef* a, const FSRef* b);
