/*
 * Defines the base's virtual destructor out of line; documents are destroyed through it.
 */
#include "model/resources/Resource.h"

Resource::~Resource() = default;
