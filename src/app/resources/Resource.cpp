/*
 * Defines the defaulted destructor of the base class of documents out of line.
 */
#include "app/resources/Resource.h"

Resource::~Resource() = default;
