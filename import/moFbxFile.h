#pragma once

#include <array>
#include <memory>
#include <string>
#include <vector>

// A scene file read into plain data: the only place that knows the reader
// (Assimp). The importer above builds engine objects from this.

// Keys of one channel of the current take, times in frames.
struct moFbxCurve {
    std::vector<double> frames;
    std::vector<float> values;
    int getKeyCount() const { return static_cast<int>(frames.size()); }
};

struct moFbxMesh {
    // Control points (equal positions of the file's corners merged) and, per
    // triangle corner, the control point, the normal and the texture
    // coordinate of the diffuse channel.
    std::vector<std::array<double, 3>> controlPoints;
    std::vector<int> cornerPoints;
    std::vector<std::array<double, 3>> cornerNormals;
    std::vector<std::array<double, 2>> cornerUVs; // empty when there are none
    std::string materialName;
    std::string diffuseFile, bumpFile, transparentFile; // as written in the file
    std::string sceneFolder;                            // the folder of the scene file
    bool hasMaterial = false;
};

struct moFbxNode {
    enum class Kind { none, mesh, camera, light };
    std::string name;
    Kind kind = Kind::none;
    std::array<double, 3> translation{0, 0, 0};
    std::array<double, 3> rotation{0, 0, 0}; // XYZ Euler degrees
    std::array<double, 3> scaling{1, 1, 1};
    // 1 (only the default take) plus one for each take that animates the node.
    int takeNodeCount = 1;
    // Translation X/Y/Z, rotation X/Y/Z (degrees), scaling X/Y/Z of the
    // current take; empty curves where the take has no keys for the node.
    std::array<moFbxCurve, 9> curves;
    std::array<float, 3> lightColor{1, 1, 1};
    std::string cameraTarget;      // the name of the node a camera looks at
    std::vector<moFbxMesh> meshes; // one per material used by the node
    std::vector<std::unique_ptr<moFbxNode>> children;
};

class moFbxFile {
public:
    // Reads a scene file; on failure answers false with the reader's reason.
    // A file read ahead is taken from there.
    bool open(const std::string& path, std::string& error);
    // Starts reading the file on a thread of its own: the next open of the
    // same path takes what it read, waiting for it when it is not done.
    static void readAhead(const std::string& path);
    // Waits for what was read ahead and not opened, and drops it.
    static void dropReadAhead();

    const moFbxNode& getRoot() const { return root_; }
    const std::vector<std::string>& getTakeNames() const { return takeNames_; }
    // The end of the current (last) take's timeline, in seconds.
    double getStopSeconds() const { return stopSeconds_; }

    // XYZ Euler angles in degrees (x applied first) of a rotation given as a
    // quaternion (w, x, y, z), each angle chosen within 180 degrees of the
    // previous key's when one is given.
    static std::array<double, 3> toEulerDegrees(const std::array<double, 4>& q,
                                                const std::array<double, 3>* previous);

private:
    bool read(const std::string& path, std::string& error);

    moFbxNode root_;
    std::vector<std::string> takeNames_;
    double stopSeconds_ = 0.0;
};
