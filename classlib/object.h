// The root of the class library's objects: what event handlers receive as Sender.
#pragma once

class TObject {
public:
    virtual ~TObject() = default;
};
