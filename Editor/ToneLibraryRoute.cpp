#include "Editor/ToneLibraryRoute.h"

namespace ToneLibraryRoute {

namespace {

Factory& registeredFactory()
{
    static Factory factory;
    return factory;
}

}

void setFactory(Factory factory)
{
    registeredFactory() = std::move(factory);
}

std::shared_ptr<ui::ViewController> makeToneLibrary()
{
    const auto& factory = registeredFactory();
    return factory ? factory() : nullptr;
}

}
