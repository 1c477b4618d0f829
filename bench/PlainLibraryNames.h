//===- PlainLibraryNames.h - Renamed classes of the plain build -*- C++ -*-===//
//
// Force-included into the plain -fPIC rebuild of the library and into the one
// benchmark source that measures it. Every class and free function of the
// library gets a Plain prefix, so that the rebuild and the real library can be
// loaded into one process without one binding the other's symbols. A name
// added to the library must be added here too; the BenchmarkPlainLibraryNames
// test checks that the rebuild exports no name left unprefixed.
//
//===----------------------------------------------------------------------===//
#ifndef ZORBENCH_PLAINLIBRARYNAMES_H
#define ZORBENCH_PLAINLIBRARYNAMES_H

#define ZorHashTableAtomBase PlainZorHashTableAtomBase
#define ZorHashTableAtomWithAssoc PlainZorHashTableAtomWithAssoc
#define ZorHashTableBase PlainZorHashTableBase
#define ZorHashTable PlainZorHashTable
#define ZorHashTableWithAssoc PlainZorHashTableWithAssoc
#define ZorHashTableBaseIterator PlainZorHashTableBaseIterator
#define ZorHashTableIterator PlainZorHashTableIterator
#define ZorHashTableWithAssocIterator PlainZorHashTableWithAssocIterator
#define ZorHashTableIteratorImpl PlainZorHashTableIteratorImpl
#define ZorHashTableWithAssocIteratorImpl PlainZorHashTableWithAssocIteratorImpl
#define ZorVertexTagVertexHashTable PlainZorVertexTagVertexHashTable
#define ZorFaceTagFaceHashTable PlainZorFaceTagFaceHashTable
#define ZorHashTableUtilities PlainZorHashTableUtilities
#define ZorBitSet PlainZorBitSet
#define ZorDebugUtilities PlainZorDebugUtilities
#define ZorTimeStampFormat PlainZorTimeStampFormat
#define ZorHashTableBaseEmitInlineMembers PlainZorHashTableBaseEmitInlineMembers
#define ZorBitSetEmitInlineMembers PlainZorBitSetEmitInlineMembers
#define NORVALE_QBX2_INTERNAL_ZorUtilities PlainNORVALE_QBX2_INTERNAL_ZorUtilities
#define ZorHashTableCore PlainZorHashTableCore
#define ZorHashTableOwnOperations PlainZorHashTableOwnOperations

// The mangled class names under which the core finds its own operations.
#define ZOR_MANGLED_BASE "21PlainZorHashTableBase"
#define ZOR_MANGLED_SET "17PlainZorHashTable"
#define ZOR_MANGLED_ASSOC "26PlainZorHashTableWithAssoc"
#define ZOR_MANGLED_ATOM "25PlainZorHashTableAtomBase"

#endif // ZORBENCH_PLAINLIBRARYNAMES_H
