/*
 * Releases owned components one by one from the back, since a vector's own destructor promises no
 * order.
 */
#include "component.h"

// Finds the list already empty when a derived destructor has called DestroyComponents itself.
TComponent::~TComponent() { DestroyComponents(); }

void TComponent::DestroyComponents() {
  while (!components_.empty()) components_.pop_back();
}
