/* The functions an image plug-in module ("*.spi" in the program's folder)
   exports with C linkage, and the memory blocks it hands back. A module is
   kept when it exports IsSupported, GetPictureInfo and GetPicture;
   GetPluginInfo is looked up too. Only IsSupported and GetPicture are
   called. Plain C, so a plug-in can be written in C or C++. */
#ifndef KORVA_IMAGE_PLUGIN_ABI_H
#define KORVA_IMAGE_PLUGIN_ABI_H

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

/* A block the plug-in allocates with malloc; the caller frees it. */
typedef struct SpiMemory {
    void* data;
    size_t size;
} SpiMemory;

/* Non-zero when the plug-in can decode the file: its name (Shift-JIS) and
   its first 2048 bytes, zero-padded when the file is shorter. */
typedef int (*SpiIsSupportedFn)(const char* fileName, const unsigned char* head);

/* Decodes the whole file held in memory (flag 1: a memory image). On
   success `info` holds a BITMAPINFOHEADER and its colour table and `bits`
   the rows, bottom-up; both stay empty (null data) on failure. The result is
   not used. `progress` and `userData` are null and 0. */
typedef int (*SpiGetPictureFn)(const unsigned char* file, long size, unsigned int flag,
                               SpiMemory* info, SpiMemory* bits, void* progress, long userData);

/* Not called: present so that the export set is complete. */
typedef int (*SpiGetPictureInfoFn)(const unsigned char* file, long size, unsigned int flag,
                                   void* info);
typedef int (*SpiGetPluginInfoFn)(int infoNumber, char* buffer, int bufferLength);

#ifdef __cplusplus
}
#endif

#endif
