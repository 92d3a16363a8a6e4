#include "services/NativeShare.hpp"

#include "platform/android_bridge.hpp"

namespace zentrik {

ENG_CLASS(NativeShare) {
    c.field("gameLink", &NativeShare::gameLink);
    c.op("ShareText", &NativeShare::ShareText);
}

void NativeShare::ShareText(std::string text) {
    namespace android = platform::android;
    android::JavaClass intentClass("android.content.Intent");
    android::JavaObject intent("android.content.Intent");
    intent.call("setAction", {intentClass.getStatic("ACTION_SEND")});
    intent.call("setType", {std::string("text/plain")});
    intent.call("putExtra", {intentClass.getStatic("EXTRA_SUBJECT"), text});
    intent.call("putExtra", {intentClass.getStatic("EXTRA_TEXT"), gameLink});

    android::JavaObject activity = android::JavaObject::currentActivity();
    activity.call("startActivity", {intent.ref()});
}

} // namespace zentrik
