/*
 * Copies the primary monitor from the X server into an RGBA image. capturePrimaryMonitor passes
 * each call to one static X11Capture, which opens its display on first use and keeps the
 * connection and the shared segment for later calls. A capture goes through shared memory when it
 * can and through XGetImage otherwise, and convert turns either picture into the result. Once
 * shared memory has failed it stays off for the life of the object.
 */
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <memory>
#include <utility>

#include "interpreter/screenshot/capture.h"
#include "log/log.h"
#include "platform/x11_connection.h"
#include "platform/x11_monitor.h"

namespace voxmere::screenshot {
namespace {

// One display connection of its own (Xlib is not thread-safe) and a shared-memory image that is
// kept while the screen size stays the same. XGetImage is used when MIT-SHM is unavailable
// (a remote display, for example), at about twenty times the cost.
class X11Capture {
public:
    ~X11Capture() {
        // Must come before the display is closed, as detaching the server needs the connection.
        releaseShm();
        if (display_) XCloseDisplay(display_);
    }

    Result<Image> capture(Image image) {
        // A failed open leaves display_ null, so the next call tries again.
        if (!display_) {
            display_ = platform::openX11Display();
            if (!display_) return makeError("could not open the X display");
            useShm_ = XShmQueryExtension(display_) == True;
        }
        const Window root = DefaultRootWindow(display_);
        // Only the primary monitor: the screen labels and the guides cover it alone.
        const platform::MonitorRectangle monitor = platform::primaryMonitor(display_);
        const int width = monitor.width;
        const int height = monitor.height;
        XImage* picture = nullptr;
        if (useShm_ && prepareShm(width, height)) {
            // The server writes into the segment at the size stored in shmImage_, which is why
            // prepareShm has to match it to the monitor first.
            if (XShmGetImage(display_, root, shmImage_, monitor.x, monitor.y, AllPlanes)) {
                picture = shmImage_;
            } else {
                log::Info("Interpreter: XShmGetImage failed, using XGetImage");
                releaseShm();
                useShm_ = false;
            }
        }
        // XDestroyImage is a macro, so it is wrapped.
        const auto destroy = [](XImage* i) { XDestroyImage(i); };
        // Owns only a picture from XGetImage. The shared image stays with the class, so picture
        // itself is a plain pointer that frees nothing.
        std::unique_ptr<XImage, decltype(destroy)> plain(nullptr, destroy);
        if (!picture) {
            plain.reset(XGetImage(display_, root, monitor.x, monitor.y, static_cast<unsigned>(width),
                                  static_cast<unsigned>(height), AllPlanes, ZPixmap));
            if (!plain) return makeError("XGetImage of the primary monitor failed");
            picture = plain.get();
        }
        return convert(*picture, std::move(image));
    }

private:
    // Reuses the image when the size matches; otherwise builds one in order: image header,
    // segment, mapping in this process, attachment by the server. Any failed step goes through
    // fail().
    bool prepareShm(int width, int height) {
        if (shmImage_ && shmImage_->width == width && shmImage_->height == height) return true;
        releaseShm();
        const int screen = DefaultScreen(display_);
        shmImage_ = XShmCreateImage(display_, DefaultVisual(display_, screen),
                                    static_cast<unsigned>(DefaultDepth(display_, screen)), ZPixmap, nullptr,
                                    &shmInfo_, static_cast<unsigned>(width), static_cast<unsigned>(height));
        if (!shmImage_) return fail();
        // Sized by bytes_per_line rather than the width, since rows may be padded.
        shmInfo_.shmid = shmget(IPC_PRIVATE, static_cast<std::size_t>(shmImage_->bytes_per_line) * height,
                                IPC_CREAT | 0600);
        if (shmInfo_.shmid < 0) return fail();
        shmInfo_.shmaddr = shmImage_->data = static_cast<char*>(shmat(shmInfo_.shmid, nullptr, 0));
        shmInfo_.readOnly = False;
        // Marked for removal at once: it disappears when both sides have detached.
        shmctl(shmInfo_.shmid, IPC_RMID, nullptr);
        // shmat reports failure as -1, not null. Both pointers are reset so that releaseShm does
        // not try to unmap that value.
        if (shmInfo_.shmaddr == reinterpret_cast<char*>(-1)) {
            shmInfo_.shmaddr = shmImage_->data = nullptr;
            return fail();
        }
        // The segment is already marked for removal, but Linux still lets the server attach while
        // this process has it mapped.
        if (!XShmAttach(display_, &shmInfo_)) return fail();
        XSync(display_, False);
        attached_ = true;
        return true;
    }

    // Undoes whatever prepareShm had built and turns shared memory off, so later captures go
    // straight to XGetImage. Returns false so that callers can return it directly.
    bool fail() {
        log::Info("Interpreter: MIT-SHM capture unavailable, using XGetImage");
        releaseShm();
        useShm_ = false;
        return false;
    }

    // Tests each part separately, so it can clean up after a partly finished prepareShm and can be
    // called twice.
    void releaseShm() {
        if (attached_) {
            XShmDetach(display_, &shmInfo_);
            // Waits until the server has handled the detach before the memory is unmapped below.
            XSync(display_, False);
            attached_ = false;
        }
        if (shmImage_) {
            // The pixels belong to the segment, which shmdt unmaps below, so the image must not
            // free them.
            shmImage_->data = nullptr;
            XDestroyImage(shmImage_);
            shmImage_ = nullptr;
        }
        if (shmInfo_.shmaddr) {
            shmdt(shmInfo_.shmaddr);
            shmInfo_.shmaddr = nullptr;
        }
    }

    static Result<Image> convert(const XImage& picture, Image image) {
        if (picture.bits_per_pixel != 32) {
            return makeError("unsupported screen depth: {} bits per pixel", picture.bits_per_pixel);
        }
        image.resize(picture.width, picture.height);
        // Pixel 0x00112233 lies in memory as 33 22 11 00 when the least significant byte comes
        // first and as 00 11 22 33 otherwise; both give 11 22 33 in the output.
        const bool lsbFirst = picture.byte_order == LSBFirst;
        for (int y = 0; y < picture.height; ++y) {
            // Steps by bytes_per_line because a row can be longer than four bytes per pixel.
            const auto* in = reinterpret_cast<const std::uint8_t*>(picture.data + y * picture.bytes_per_line);
            std::uint8_t* out = image.at(0, y);
            for (int x = 0; x < picture.width; ++x, in += 4, out += 4) {
                // 24-bit colour in 32-bit pixels: B, G, R, X in memory on little-endian servers.
                out[0] = lsbFirst ? in[2] : in[1];
                out[1] = lsbFirst ? in[1] : in[2];
                out[2] = lsbFirst ? in[0] : in[3];
                out[3] = 255;
            }
        }
        return image;
    }

    Display* display_ = nullptr;
    bool useShm_ = false;
    bool attached_ = false;
    XImage* shmImage_ = nullptr;
    // The shared image keeps a pointer to this structure, so it has to live at least as long as
    // shmImage_.
    XShmSegmentInfo shmInfo_{};
};

}  // namespace

Result<Image> capturePrimaryMonitor(Image reuse) {
    static X11Capture capture;
    return capture.capture(std::move(reuse));
}

}  // namespace voxmere::screenshot
