/*
 * Fills a masked 24-bit image list from one module bitmap and its mask. It also destroys lists and
 * clears the caller's handle, so a later destroy does nothing.
 */
#include "Common/ImageStrip.h"
#include "ModuleServices.h"
#include "platform/Gdi.h"

HIMAGELIST LoadImageStrip(int width, int height, int capacity, int image, int mask) {
    HIMAGELIST list = ImageList_Create(width, height, ILC_MASK | ILC_COLOR24, capacity, 0);
    HBITMAP bitmap = LoadBitmap(hInstance, MAKEINTRESOURCE(image));
    HBITMAP maskBitmap = LoadBitmap(hInstance, MAKEINTRESOURCE(mask));
    ImageList_Add(list, bitmap, maskBitmap);
    // The list keeps its own copy of the added images, so both bitmaps are freed here.
    if (bitmap) DeleteObject(bitmap);
    if (maskBitmap) DeleteObject(maskBitmap);
    return list;
}

void DestroyImageStrip(HIMAGELIST& list) {
    if (list) ImageList_Destroy(list);
    list = nullptr;
}
