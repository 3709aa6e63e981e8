#pragma once

#include "render/device/moDeviceResource.h"
#include "render/device/moDeviceTypes.h"

// One 2D image a draw can target: a level of a texture, a face of a cube
// texture, or a stand-alone depth-stencil surface. Surfaces of a texture share
// its reference count, like Direct3D's.
class moDeviceSurface final : public moDeviceResource {
public:
    unsigned long AddRef() override;
    unsigned long Release() override;

    int getWidth() const { return width_; }
    int getHeight() const { return height_; }
    D3DFORMAT getFormat() const { return format_; }
    bool isDepthStencil() const { return isDepth_; }

    // GL object behind it: a texture (with level and layer) or a renderbuffer.
    unsigned getGlName() const { return glName_; }
    bool isRenderbuffer() const { return renderbuffer_; }
    int getLevel() const { return level_; }
    int getLayer() const { return layer_; } // cube face, or -1
    moDeviceResource* getContainer() const { return container_; }

private:
    friend class moDevice;
    friend class moDeviceTexture;
    friend class moDeviceCubeTexture;
    moDeviceSurface(moDevice* device, moDeviceResource* container, unsigned glName,
                    bool renderbuffer, int level, int layer, int width, int height,
                    D3DFORMAT format);
    ~moDeviceSurface() override;

    moDeviceResource* container_;
    unsigned glName_;
    bool renderbuffer_;
    int level_;
    int layer_;
    int width_;
    int height_;
    D3DFORMAT format_;
    bool isDepth_;
};
