#pragma once

class moDevice;

// Reference-counted device object, like a COM interface: whoever receives one
// from a Create/Get call owns a reference and gives it back with Release.
class moDeviceResource {
public:
    moDeviceResource(const moDeviceResource&) = delete;
    moDeviceResource& operator=(const moDeviceResource&) = delete;

    virtual unsigned long AddRef() { return ++references_; }
    virtual unsigned long Release() {
        const unsigned long left = --references_;
        if (left == 0)
            delete this;
        return left;
    }
    moDevice* getDevice() const { return device_; }

protected:
    explicit moDeviceResource(moDevice* device) : device_(device) {}
    virtual ~moDeviceResource() = default;

private:
    moDevice* device_;
    unsigned long references_ = 1;
};

// Releases and clears a pointer to a device object, if set.
template <class T> void moSafeRelease(T*& resource) {
    if (resource != nullptr) {
        resource->Release();
        resource = nullptr;
    }
}
