#pragma once

#include "helpers/errors.h"

// What the data set layer raises: a German message for the user.
class DataSetError : public OrvikError
{
public:
    using OrvikError::OrvikError;
};
