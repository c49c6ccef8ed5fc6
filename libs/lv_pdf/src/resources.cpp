/*
 * Hands out copies of a page's resource dictionaries that can be added to, and finds unused names
 * for new entries.
 */
#include "resources.hpp"

#include "page_objects.hpp"

namespace lv_pdf {

QPDFObjectHandle own_resources(QPDFObjectHandle page) {
  auto resources = inherited(page, "/Resources");
  // The caller has to set the copy on the page; nested dictionaries held by reference stay shared
  // until own_subdictionary replaces them.
  if (resources && resources->isDictionary()) return resources->shallowCopy();
  return QPDFObjectHandle::newDictionary();
}

QPDFObjectHandle own_subdictionary(QPDFObjectHandle resources, const std::string& key) {
  QPDFObjectHandle entry = resources.getKey(key);
  QPDFObjectHandle own = entry.isDictionary() ? entry.shallowCopy() : QPDFObjectHandle::newDictionary();
  resources.replaceKey(key, own);
  return own;
}

std::string free_name(QPDFObjectHandle dictionary, const std::string& stem) {
  std::string name = stem;
  while (dictionary.hasKey(name)) name += 'x';
  return name;
}

}  // namespace lv_pdf
