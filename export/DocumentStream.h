#pragma once

#include <QByteArray>
#include <QIODevice>
#include <QString>
#include <pugixml.hpp>
#include <unordered_set>
#include <vector>

// Writes pugixml's output to a device, without a copy of the text in memory.
struct DeviceXmlWriter : pugi::xml_writer {
    explicit DeviceXmlWriter(QIODevice& d) : device(d) {}
    void write(const void* data, size_t size) override;
    QIODevice& device;
    bool ok = true;
};

// A document written out while it is built: the finished elements under its document element go
// to the device and are dropped from the tree, so that a long document is never held whole in
// memory. The bytes are what pugixml writes of the whole document (indented by two blanks),
// provided the document element gets no attribute or text once started and the tree is not made
// anew.
class DocumentStream {
public:
    DocumentStream(pugi::xml_document& doc, pugi::xml_node root, QIODevice& out);

    // Writes the nodes before the document element and its start tag. False, with nothing
    // written, when the element cannot be started yet (it has text or no child).
    bool start();
    // Writes out and drops the children of the document element, in order, up to the first that
    // can still change (live: an element the writer may still add to, or its ancestor).
    void writeFinished(const std::unordered_set<pugi::xml_node_struct*>& live);
    // Writes the rest. "" when done, else the reason the device gave for a refused write.
    QString finish();

private:
    static bool canOpen(pugi::xml_node element);
    bool writeChildren(pugi::xml_node element, int depth,
                       const std::unordered_set<pugi::xml_node_struct*>& live);
    void write(const QByteArray& bytes);
    void startTag(pugi::xml_node element, int depth);
    void endTag(pugi::xml_node element, int depth);
    void node(pugi::xml_node node, int depth);

    pugi::xml_document& doc_;
    pugi::xml_node root_;
    QIODevice& out_;
    bool ok_ = true;
    std::vector<pugi::xml_node> open_; // the elements whose start tag is written, from root_ down
};
