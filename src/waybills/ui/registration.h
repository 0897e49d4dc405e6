#pragma once

// Registers the waybill journal as the work of the menu's journal items (PickWaybill); called
// once at start, before the main window.
void registerWaybills();
