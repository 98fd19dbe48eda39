#pragma once

// The callback map lives for the whole process, as in the runtime: every test program that
// needs callback numbers registers the runtime's names once, in the runtime's order.
void RegisterRuntimeCallbackNames();

// The names in registration order: the first has the first callback number.
extern const char* const kRuntimeCallbackNames[12];
