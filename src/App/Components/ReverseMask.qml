import QtQuick
import Qt5Compat.GraphicalEffects

// The layer effect that cuts a shape out of the item it is laid on: the item stays visible
// everywhere except where `mask` is opaque, so what lies behind shows through the shape. `mask`
// (usually a child of the item, such as a button's label) is drawn only as the cut; `maskRect` is
// the part of it, in its own coordinates, that covers the item.
//     background: Rectangle { layer.enabled: true; layer.effect: ReverseMask { mask: label; maskRect: ... } }
// It needs a renderer with shaders: under the software renderer (GraphicsInfo.Software) the caller
// leaves the layer off and draws its shape plainly instead.
OpacityMask {
    id: effect
    property Item mask
    property rect maskRect

    invert: true
    maskSource: ShaderEffectSource {
        visible: false
        sourceItem: effect.mask
        sourceRect: effect.maskRect
        hideSource: true
    }
}
